// The main window as it starts (every child at its place with its look, tooltip and enabled
// state), its keys, its close sequence and its window menu, over the build's components.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "common/ihourline.h"
#include "korvelle/confirm_dlg.h"
#include "korvelle/control_ids.h"
#include "korvelle/korvelle_bitmaps.h"
#include "korvelle/korvelle_dlg.h"
#include "korvelle/main_skin_table.h"
#include "korvelle/resource_ids.h"

namespace korvelle {
namespace {

using namespace app;

bool SameImage(const QPixmap& a, const QPixmap& b) {
  return !a.isNull() && a.toImage().convertToFormat(QImage::Format_ARGB32) ==
                            b.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Runs action on the modal box that the next call opens, once it is up.
void OnNextModal(std::function<void(QWidget*)> action) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [action, poll] {
    if (QWidget* box = QApplication::activeModalWidget(); box && box->isVisible()) {
      action(box);
      return;
    }
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(10, *poll);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<CKorvelleDlg>(nullptr);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  std::unique_ptr<CKorvelleDlg> window_;
};

TEST_F(WindowTest, StartsWithEveryChildAtItsPlaceWithItsLook) {
  CKorvelleDlg& w = *window_;
  EXPECT_EQ(w.size(), QSize(1024, 768));
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Korvelle"));
  EXPECT_FALSE(w.windowIcon().isNull());

  const bool allControls = w.HostedControl(kIdTiledeck) && w.HostedControl(kIdHourline) &&
                           w.HostedControl(kIdDaygrid);
  const auto& table = MainSkinTable();
  for (int k = 0; k < kMainSkinButtons; ++k) {
    const MainSkinRow& row = table[k];
    SCOPED_TRACE(row.id);
    CSkinButton* b = w.Button(row.id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->geometry(), QRect(row.x, row.y, row.width, row.height));
    EXPECT_EQ(b->isVisible(), row.visible);
    EXPECT_EQ(b->ToolTipText(), QString::fromLatin1(row.toolTip));
    // Rows 5 to 12 (volume, mute, picture) start disabled; connect and file only when a
    // hosted control is missing.
    bool enabled = k < 5 || k > 12;
    if ((row.id == kCmdConnect || row.id == kCmdFile) && !allControls) enabled = false;
    EXPECT_EQ(b->isEnabled(), enabled);
    const int shown = enabled ? row.normal : row.disabled;
    EXPECT_TRUE(SameImage(b->PickedBitmap(), LoadKorvelleBitmap(shown))) << "bitmap " << shown;
    EXPECT_TRUE(b->isVisible() || !row.visible);
  }

  EXPECT_EQ(w.ClockPanel().geometry(), QRect(827, 38, 188, 82));
  EXPECT_EQ(w.MediaList().geometry(), QRect(868, 128, 145, 23));
  ASSERT_EQ(w.MediaList().count(), 3);
  EXPECT_EQ(w.MediaList().itemText(0), QStringLiteral("External HDD"));
  EXPECT_EQ(w.MediaList().itemText(1), QStringLiteral("USB Memory"));
  EXPECT_EQ(w.MediaList().itemText(2), QStringLiteral("CD/DVD"));
  EXPECT_EQ(w.MediaListSelection(), 0);
  EXPECT_EQ(w.MediaList().font().bold(), true);
  EXPECT_EQ(w.Scroller().geometry(), QRect(13, 636, 15, 117));
  EXPECT_EQ(w.Scroller().ControlId(), kIdChannelScroller);
  EXPECT_EQ(w.Scroller().Maximum(), 8);
  for (auto [id, x, y] : {std::tuple{kIdVolumeReadout, 900, 443},
                          {kIdBrightnessReadout, 900, 477},
                          {kIdContrastReadout, 900, 503}}) {
    QLabel* r = w.ReadOut(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->geometry(), QRect(x, y, 30, 16));
    EXPECT_EQ(r->text(), QStringLiteral("-"));
  }
  const struct {
    int id;
    QRect rect;
  } controls[] = {{kIdTiledeck, QRect(13, 38, 802, 586)},
                  {kIdHourline, QRect(30, 636, 735, 117)},
                  {kIdDaygrid, QRect(827, 277, 187, 151)}};
  for (const auto& c : controls) {
    if (QWidget* widget = w.HostedWidget(c.id)) {
      EXPECT_EQ(widget->geometry(), c.rect) << c.id;
      EXPECT_TRUE(widget->isVisible()) << c.id;
    }
  }
  // The timeline and the calendar are in the build; the viewer may not be yet.
  EXPECT_NE(w.HostedWidget(kIdHourline), nullptr);
  EXPECT_NE(w.HostedWidget(kIdDaygrid), nullptr);
}

// Every bitmap a button of the window can show loads at its button's size (the looks that
// the handlers switch to included).
TEST(WindowBitmaps, EveryFaceHasItsButtonsSize) {
  for (const MainSkinRow& row : MainSkinTable()) {
    for (int n : {row.normal, row.pressed, row.hover, row.disabled}) {
      const QPixmap p = LoadKorvelleBitmap(n);
      ASSERT_FALSE(p.isNull()) << n;
      EXPECT_EQ(p.size(), QSize(row.width, row.height)) << n;
    }
  }
  const struct {
    int first, last;
    QSize size;
  } looks[] = {{274, 277, QSize(42, 27)}, {373, 376, QSize(46, 44)},
               {207, 207, QSize(37, 28)}, {229, 229, QSize(37, 28)},
               {341, 348, QSize(76, 36)}, {349, 352, QSize(22, 21)}};
  for (const auto& l : looks) {
    for (int n = l.first; n <= l.last; ++n) EXPECT_EQ(LoadKorvelleBitmap(n).size(), l.size) << n;
  }
  EXPECT_EQ(LoadKorvelleBitmap(321).size(), QSize(1024, 768));
  EXPECT_EQ(LoadKorvelleBitmap(353).size(), QSize(450, 130));
  EXPECT_EQ(LoadKorvelleBitmap(340).size(), QSize(300, 130));
  EXPECT_FALSE(LoadKorvelleBitmap(339).isNull());
}

TEST_F(WindowTest, TabEnterAndEscDoNothing) {
  CKorvelleDlg& w = *window_;
  w.activateWindow();
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}) {
    QTest::keyClick(&w, key);
    QTest::qWait(20);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << key;
    EXPECT_TRUE(w.isVisible());
  }
}

// A press on the background and a move drag the whole window (followed by the window itself
// where no window manager moves it).
TEST_F(WindowTest, DraggingTheBackgroundMovesTheWindow) {
  CKorvelleDlg& w = *window_;
  const QPoint before = w.pos();
  const QPoint grip(6, 400);  // left of the viewer's well
  ASSERT_EQ(w.childAt(grip), nullptr);
  QTest::mousePress(&w, Qt::LeftButton, {}, grip);
  QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(40, 25)),
                   QPointF(w.mapToGlobal(grip + QPoint(40, 25))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
  QTest::mouseRelease(&w, Qt::LeftButton, {}, grip + QPoint(40, 25));
  QTest::qWait(50);
  EXPECT_EQ(w.pos(), before + QPoint(40, 25));
}

TEST_F(WindowTest, OnlyTheScrollerMovesTheTimelinesFirstRow) {
  CKorvelleDlg& w = *window_;
  ComPtr<IHourline> hourline;
  ASSERT_NE(w.HostedControl(kIdHourline), nullptr);
  w.HostedControl(kIdHourline)->QueryInterface(IID_IHourline, hourline.PutVoid());
  int row = -1;
  emit w.Scroller().ScrollerPosition(kIdChannelScroller + 1, 5);
  hourline->get_FirstChannel(&row);
  EXPECT_EQ(row, 0);
  emit w.Scroller().ScrollerPosition(kIdChannelScroller, 5);
  hourline->get_FirstChannel(&row);
  EXPECT_EQ(row, 5);
}

// Closing asks first; anything but OK leaves the window as it was, and a close asked while
// a box is up is ignored. OK ends the controls and the event loop with 0.
TEST_F(WindowTest, CloseAsksAndOnlyOkCloses) {
  CKorvelleDlg& w = *window_;
  for (int answerButton : {IDCANCEL, IDC_DIALOG_CLOSE}) {
    QString asked;
    OnNextModal([&](QWidget* box) {
      auto* confirm = qobject_cast<CConfirmDlg*>(box);
      ASSERT_NE(confirm, nullptr);
      asked = confirm->Message();
      w.close();  // from the window manager while the box is up: nothing
      EXPECT_EQ(QApplication::activeModalWidget(), box);
      CSkinButton* b =
          answerButton == IDCANCEL ? &confirm->CancelButton() : &confirm->CloseButton();
      QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(w.Button(kCmdClose), Qt::LeftButton);
    EXPECT_EQ(asked, QStringLiteral("Do you want to close Korvelle?"));
    EXPECT_FALSE(w.IsClosed());
    EXPECT_TRUE(w.isVisible());
  }

  // The window manager's close (Alt+F4) asks too; OK closes.
  QTimer::singleShot(0, [&] {
    OnNextModal([](QWidget* box) {
      QTest::mouseClick(&static_cast<CConfirmDlg*>(box)->OkButton(), Qt::LeftButton);
    });
    w.close();
  });
  const int code = QApplication::exec();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(w.IsClosed());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.HostedWidget(kIdHourline), nullptr);
  EXPECT_EQ(w.HostedWidget(kIdDaygrid), nullptr);
}

// A file manager that counts, when its last reference goes, the watched windows still alive.
class ProbeVaultkeeper final : public ComObject<IVaultkeeper> {
 public:
  ProbeVaultkeeper(const std::vector<QPointer<QWidget>>* watched, int* aliveAtRelease)
      : watched_(watched), aliveAtRelease_(aliveAtRelease) {}
  HRESULT GetDayState(std::int32_t, std::int32_t, std::uint32_t* d) override {
    *d = 0;
    return S_OK;
  }
  HRESULT GetTimeState(std::int32_t, std::string* t) override {
    t->clear();
    return S_OK;
  }
  HRESULT GetFileData(std::int32_t, std::int32_t, std::int32_t, std::string* f) override {
    f->clear();
    return S_OK;
  }
  HRESULT GetPositionAtTime(const std::string&, std::int32_t, std::int32_t, std::int32_t*,
                            std::int32_t*) override {
    return E_FAIL;
  }
  HRESULT GetPreviousPosition(const std::string&, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t*, std::int32_t*) override {
    return E_FAIL;
  }
  HRESULT GetNextPosition(const std::string&, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t*, std::int32_t*) override {
    return E_FAIL;
  }
  HRESULT ConnectMedia(std::int32_t) override { return S_FALSE; }
  HRESULT DisconnectMedia() override { return S_OK; }
  HRESULT GetDvrType(std::int32_t, std::int32_t* t) override {
    *t = 1;
    return S_OK;
  }
  HRESULT GetDefaultChannel(std::int32_t* c) override {
    *c = 0;
    return S_OK;
  }
  HRESULT GetRecordDate(std::int32_t* d) override {
    *d = 0;
    return S_OK;
  }

 private:
  ~ProbeVaultkeeper() override {
    *aliveAtRelease_ = 0;
    for (const auto& w : *watched_) *aliveAtRelease_ += w.isNull() ? 0 : 1;
  }
  const std::vector<QPointer<QWidget>>* watched_;
  int* aliveAtRelease_;
};

// The hosted controls' windows (and the graphs under them) end before the file manager is
// released, whether the window object goes after the close sequence or without it.
TEST(WindowTeardown, ControlsEndBeforeTheFileManager) {
  for (bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "after the close sequence" : "window object destroyed");
    int aliveAtRelease = -1;
    std::vector<QPointer<QWidget>> watched;
    auto window = std::make_unique<CKorvelleDlg>(
        ComPtr<IVaultkeeper>::Adopt(new ProbeVaultkeeper(&watched, &aliveAtRelease)));
    for (int id : {kIdTiledeck, kIdHourline, kIdDaygrid}) {
      if (QWidget* w = window->HostedWidget(id)) watched.emplace_back(w);
    }
    ASSERT_FALSE(watched.empty());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    if (closeFirst) {
      OnNextModal([](QWidget* box) {
        QTest::mouseClick(&static_cast<CConfirmDlg*>(box)->OkButton(), Qt::LeftButton);
      });
      QTimer::singleShot(0, [&] { window->OnCommand(kCmdClose); });
      EXPECT_EQ(QApplication::exec(), 0);
    }
    EXPECT_EQ(aliveAtRelease, -1) << "released while the window lives";
    window.reset();
    EXPECT_EQ(aliveAtRelease, 0);
  }
}

TEST_F(WindowTest, WindowMenuOffersTheAboutBox) {
  CKorvelleDlg& w = *window_;
  ASSERT_EQ(w.WindowMenu()->actions().size(), 1);
  QAction* about = w.WindowMenu()->actions().front();
  EXPECT_EQ(about->text(), QStringLiteral("About Korvelle..."));
  EXPECT_EQ(about->data().toInt(), IDM_ABOUTBOX);
  bool shown = false;
  OnNextModal([&](QWidget* box) {
    shown = box->windowTitle() == QStringLiteral("About Korvelle");
    QTest::keyClick(box, Qt::Key_Return);
  });
  about->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace korvelle
