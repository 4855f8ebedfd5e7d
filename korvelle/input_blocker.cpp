/*
 * Filters every application event for the blocker's lifetime and swallows spontaneous user input
 * and close requests; events the program posts itself pass. While a modal box other than the one
 * up at construction is active, all events pass, and that box's own modality shields the windows
 * behind it.
 */
#include "korvelle/input_blocker.h"

#include <QApplication>
#include <QEvent>

namespace korvelle::app {

namespace {

// Null when the application is not a widget application, where no modal widget can exist.
QWidget* ModalBox() {
  return qobject_cast<QApplication*>(QCoreApplication::instance())
             ? QApplication::activeModalWidget()
             : nullptr;
}

}  // namespace

InputBlocker::InputBlocker() : modalAtStart_(ModalBox()) {
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
  if (!event->spontaneous()) return QObject::eventFilter(watched, event);
  if (QWidget* modal = ModalBox(); modal && modal != modalAtStart_)
    return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Close:
      return true;
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace korvelle::app
