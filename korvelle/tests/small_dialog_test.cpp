// The three small boxes: place, rounded region, buttons, keys and results; the wait box's
// watch of "COPY_DONE".
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "korvelle/about_dlg.h"
#include "korvelle/confirm_dlg.h"
#include "korvelle/resource_ids.h"
#include "korvelle/wait_copy_done_thread.h"
#include "korvelle/wait_dlg.h"
#include "platform/named_event.h"

namespace korvelle {
namespace {

// Runs action on box once it is up (inside its modal loop).
void WhenUp(QDialog* box, std::function<void()> action) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [box, action, poll] {
    if (box->isVisible() && QApplication::activeModalWidget() == box) {
      action();
      return;
    }
    QTimer::singleShot(5, *poll);
  };
  QTimer::singleShot(5, *poll);
}

class SmallDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_.setGeometry(100, 80, 700, 500);
    owner_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner_));
  }
  QWidget owner_;
};

// Each box: its size, centred on its owner, rounded corners of radius 10, which buttons
// show, and the close button's tooltip.
TEST_F(SmallDialogTest, BoxesHaveTheirFormAndButtons) {
  struct Case {
    std::function<std::unique_ptr<CSmallDialog>(QWidget*)> make;
    QSize size;
    bool okShown, cancelShown;
  };
  const Case cases[] = {
      {[](QWidget* o) { return std::make_unique<CAboutDlg>(o); }, QSize(450, 130), true, false},
      {[](QWidget* o) { return std::make_unique<CConfirmDlg>(o, QStringLiteral("Sure?")); },
       QSize(300, 130), true, true},
      {[](QWidget* o) { return std::make_unique<CWaitDlg>(o, nullptr); }, QSize(450, 130), false,
       true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CSmallDialog> box = c.make(&owner_);
    SCOPED_TRACE(box->metaObject()->className());
    QRect geometry, okRect;
    QRegion mask;
    bool okVisible = false, cancelVisible = false, closeVisible = false;
    WhenUp(box.get(), [&] {
      geometry = box->geometry();
      mask = box->mask();
      okVisible = box->OkButton().isVisible();
      cancelVisible = box->CancelButton().isVisible();
      closeVisible = box->CloseButton().isVisible();
      box->done(IDCANCEL);
    });
    box->exec();
    EXPECT_EQ(geometry.size(), c.size);
    const QRect ref = owner_.frameGeometry();
    EXPECT_EQ(geometry.left(), (ref.left() + ref.left() + ref.width() - c.size.width()) / 2);
    EXPECT_EQ(geometry.top(), (ref.top() + ref.top() + ref.height() - c.size.height()) / 2);
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(c.size.width() - 1, c.size.height() - 1)));
    EXPECT_TRUE(mask.contains(QPoint(3, 3)));
    EXPECT_TRUE(mask.contains(QPoint(c.size.width() / 2, 0)));
    EXPECT_EQ(okVisible, c.okShown);
    EXPECT_EQ(cancelVisible, c.cancelShown);
    EXPECT_TRUE(closeVisible);
    EXPECT_EQ(box->CloseButton().ToolTipText(), QStringLiteral("close"));
    EXPECT_EQ(box->CloseButton().size(), QSize(22, 21));
  }
}

// OK and Enter answer 1; Cancel, Esc and the close button 2.
TEST_F(SmallDialogTest, ConfirmationAnswers) {
  struct Case {
    const char* name;
    std::function<void(CConfirmDlg&)> act;
    int result;
  };
  const Case cases[] = {
      {"OK", [](CConfirmDlg& b) { QTest::mouseClick(&b.OkButton(), Qt::LeftButton); }, IDOK},
      {"Enter", [](CConfirmDlg& b) { QTest::keyClick(&b, Qt::Key_Return); }, IDOK},
      {"Cancel", [](CConfirmDlg& b) { QTest::mouseClick(&b.CancelButton(), Qt::LeftButton); },
       IDCANCEL},
      {"Esc", [](CConfirmDlg& b) { QTest::keyClick(&b, Qt::Key_Escape); }, IDCANCEL},
      {"close", [](CConfirmDlg& b) { QTest::mouseClick(&b.CloseButton(), Qt::LeftButton); },
       IDCANCEL},
  };
  for (const Case& c : cases) {
    CConfirmDlg box(&owner_, QStringLiteral("Do you want to close Korvelle?"));
    WhenUp(&box, [&] { c.act(box); });
    EXPECT_EQ(box.exec(), c.result) << c.name;
  }
}

// Cancel, Esc and the close button give the main window its connect command before the box
// ends; Enter does nothing.
TEST_F(SmallDialogTest, WaitBoxEndsOnlyOnCancelOrItsSignal) {
  const struct {
    const char* name;
    std::function<void(CWaitDlg&)> act;
  } cases[] = {
      {"Cancel", [](CWaitDlg& b) { QTest::mouseClick(&b.CancelButton(), Qt::LeftButton); }},
      {"Esc", [](CWaitDlg& b) { QTest::keyClick(&b, Qt::Key_Escape); }},
      {"close", [](CWaitDlg& b) { QTest::mouseClick(&b.CloseButton(), Qt::LeftButton); }},
  };
  for (const auto& c : cases) {
    int commands = 0;
    bool upAtCommand = false;
    CWaitDlg box(&owner_, [&] {
      ++commands;
      upAtCommand = box.isVisible();
    });
    WhenUp(&box, [&] {
      QTest::keyClick(&box, Qt::Key_Return);
      QTest::qWait(250);
      EXPECT_TRUE(box.isVisible()) << "Enter ended the box";
      c.act(box);
    });
    EXPECT_EQ(box.exec(), IDCANCEL) << c.name;
    EXPECT_EQ(commands, 1) << c.name;
    EXPECT_TRUE(upAtCommand) << c.name;
    EXPECT_FALSE(box.IsWatching()) << c.name;
  }
}

// "COPY_DONE" ends the box with 1 whether it was set before the box opened or while it is
// up; the event is reset afterwards and nothing keeps watching.
TEST_F(SmallDialogTest, CopyDoneClosesTheWaitBoxSetBeforeOrAfterItOpened) {
  auto event = NamedEvent::Open(WaitCopyDoneThread::kEventName);
  ASSERT_TRUE(event);
  for (bool before : {true, false}) {
    SCOPED_TRACE(before ? "before" : "after");
    event->Reset();
    int cancels = 0;
    CWaitDlg box(&owner_, [&] { ++cancels; });
    if (before) {
      event->Set();
    } else {
      WhenUp(&box, [&] {
        EXPECT_TRUE(box.IsWatching());
        QTimer::singleShot(150, [&] { event->Set(); });
      });
    }
    QTimer guard;  // a box that never ends fails the test instead of hanging it
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &box, [&] { box.done(99); });
    guard.start(5000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(box.exec(), IDOK);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(box.IsWatching());
    EXPECT_FALSE(event->IsSet());
  }
}

}  // namespace
}  // namespace korvelle
