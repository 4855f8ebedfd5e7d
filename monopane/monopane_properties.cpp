// The pane's plain properties, picture settings through the decoder's page, the volume, the
// drawing, the mouse and the events.
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "common/ipixelsink_control.h"
#include "common/ireelfeed_control.h"
#include "monopane/monopane_ctrl.h"
#include "monopane/monopane_window.h"
#include "skin/gdi_text.h"

namespace monopane {

using korvelle::ComPtr;

namespace {

// The status word is split in two: the low 16 bits are the graph part, compared with values such
// as kNoFile and kRunning, and the high 16 bits are the display mode. For example, 0x00020001
// gives display part 2 and graph part 1.
int GraphPart(std::uint32_t status) { return static_cast<int>(status & 0xFFFF); }
int DisplayPart(std::uint32_t status) { return static_cast<int>(status >> 16); }

// The single-precision number nearest to 1/25.5, as the page's scale has always used it.
constexpr double kPositionToValue = 0.039215688;

// Only the dialog's direct children are returned, in Qt's child order. Trackbar relies on that
// order: the first slider is setting 0 and the second is setting 1.
QList<QSlider*> Trackbars(QWidget* dialog) {
  return dialog->findChildren<QSlider*>(Qt::FindDirectChildrenOnly);
}

// The reset button is found by its exact caption "Default". The first direct-child push button
// with that text is returned, or null when there is none.
QPushButton* DefaultButton(QWidget* dialog) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    if (b->text() == "Default") return b;
  }
  return nullptr;
}

// The trackbar for setting 0 (the first) or 1 (the second) of a dialog, or null.
QSlider* Trackbar(QWidget* dialog, int property) {
  // Any property other than 0 or 1, or a dialog with too few sliders, gives null, and the callers'
  // rules then report no match.
  const auto bars = Trackbars(dialog);
  if (property == 0 && bars.size() >= 1) return bars[0];
  if (property == 1 && bars.size() >= 2) return bars[1];
  return nullptr;
}

}  // namespace

// Maps a 0..10 setting onto the page's -128..127 trackbar. The value is clamped, scaled by 25.5,
// rounded half up and shifted down by 128. For example, 3 gives 76.5 + 0.5 = 77, so -51; 10 gives
// 255, so 127; 15 is first clamped to 10.
int PicturePosition(int value) {
  return static_cast<int>(std::clamp(value, 0, 10) * 25.5 + 0.5) - 128;
}

// This undoes PicturePosition: it shifts back to 0..255, multiplies by about 1/25.5 and rounds.
// For example, -51 gives 77 × 0.0392 ≈ 3.02, which becomes 3; -128 gives 0. The position is not
// clamped.
int PictureValue(int position) {
  return static_cast<int>((position + 128) * kPositionToValue + 0.5);
}

// Levels 1 to 10 fall in steps of 200 below 0: level 10 is 0 and level 1 is -1800. Level 0 or
// below is -10000, which is silence, and anything above 10 is clamped to 10. For example, 3 gives
// (3 - 10) × 200 = -1400.
long VolumeFromLevel(int level) {
  if (level <= 0) return -10000;
  return (std::min(level, 10) - 10) * 200L;
}

// It rounds to the nearest step of 200. For example, -1400 gives 600 / 200 = 3, and -10000 gives
// -40, which is clamped to 0. Volumes above 0 are clamped to 10.
int LevelFromVolume(long volume) {
  // The exact inverse of VolumeFromLevel; silence reads as 0.
  return std::clamp(static_cast<int>(std::lround((volume + 2000) / 200.0)), 0, 10);
}

// Each plain getter here returns E_POINTER for a null out pointer and otherwise copies its field.
// The plain setters store the value with no range check.
HRESULT CMonopaneCtrl::get_ChannelIndex(int* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = channelIndex_;
  return S_OK;
}
HRESULT CMonopaneCtrl::put_ChannelIndex(int newVal) {
  channelIndex_ = newVal;
  return S_OK;
}
HRESULT CMonopaneCtrl::get_ViewIndex(int* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = viewIndex_;
  return S_OK;
}
HRESULT CMonopaneCtrl::put_ViewIndex(int newVal) {
  viewIndex_ = newVal;
  return S_OK;
}
HRESULT CMonopaneCtrl::get_ViewSelect(int* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = viewSelect_;
  return S_OK;
}

HRESULT CMonopaneCtrl::put_ViewSelect(int newVal) {
  viewSelect_ = newVal;
  // Only the frame is drawn again.
  if (window_) {
    // DrawFrame picks its colour from viewSelect_, so only the one-pixel ring is invalidated: the
    // whole rect minus the rect inset by one pixel on each side.
    const QRect r = window_->rect();
    window_->update(QRegion(r).subtracted(QRegion(r.adjusted(1, 1, -1, -1))));
  }
  return S_OK;
}

HRESULT CMonopaneCtrl::get_AudioSelect(int* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = audioSelect_;
  return S_OK;
}
HRESULT CMonopaneCtrl::get_DisplayWidth(int* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = displayWidth_;
  return S_OK;
}
HRESULT CMonopaneCtrl::put_DisplayWidth(int newVal) {
  displayWidth_ = newVal;
  return S_OK;
}
HRESULT CMonopaneCtrl::get_DisplayHeight(int* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = displayHeight_;
  return S_OK;
}
HRESULT CMonopaneCtrl::put_DisplayHeight(int newVal) {
  displayHeight_ = newVal;
  return S_OK;
}
HRESULT CMonopaneCtrl::get_FilePath(std::string* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = filePath_;
  return S_OK;
}
HRESULT CMonopaneCtrl::get_TimeOffset(std::int32_t* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = timeOffset_;
  return S_OK;
}
HRESULT CMonopaneCtrl::put_DvrType(std::int32_t newVal) {
  dvrType_ = newVal;
  return S_OK;
}

// pUnk is passed on through ReelfeedCall, and S_OK is returned whatever that call does.
HRESULT CMonopaneCtrl::SetVaultkeeperObject(IUnknown* pUnk) {
  ReelfeedCall([&](IReelfeedControl* c) { c->SetVaultkeeperObject(pUnk); });
  return S_OK;
}

// Sinks registered here are the ones events_.Fire calls from the mouse handlers.
HRESULT CMonopaneCtrl::Advise(_IMonopaneEvents* sink, std::uint32_t* cookie) {
  return events_.Advise(sink, cookie);
}
HRESULT CMonopaneCtrl::Unadvise(std::uint32_t cookie) { return events_.Unadvise(cookie); }

HRESULT CMonopaneCtrl::GetShownTime(std::int32_t* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  // Without a file on show, a picture the renderer kept is no time of this pane's.
  if (GraphPart(status_) == kNoFile || DisplayPart(status_) != kShowVideo) return S_FALSE;
  // hr starts as S_FALSE, so it stays S_FALSE if the lambda is not run or the renderer reports no
  // presented frame.
  HRESULT hr = S_FALSE;
  PixelsinkCall([&](IPixelsinkControl* c) { hr = c->GetPresentedTime(pVal); });
  // The previous file's last frame, kept up until this file shows one, is the frame on
  // screen.
  if (hr != S_OK && keptPicture_ && keptTime_ > 0) {
    *pVal = keptTime_;
    hr = S_OK;
  }
  return hr;
}

// Picture settings: the decoder's own page is opened as a one-pixel child of the pane, its
// controls are found among the page dialog's children, and the page is closed again.

HRESULT CMonopaneCtrl::ActivateDecoderPage(const std::function<bool(QWidget*)>& rule) {
  // The page's dialog is made as a child of window_, so both the page and the window are needed.
  if (!decoderPage_ || !window_) return E_UNEXPECTED;
  HRESULT hr = decoderPage_->SetPageSite(pageSite_.Get());
  if (FAILED(hr)) return hr;
  IUnknown* objects[] = {videoDecoder_.Get()};
  hr = decoderPage_->SetObjects(1, objects);
  if (FAILED(hr)) return hr;
  // A 1x1, non-modal rectangle is used: the dialog exists only so its controls can be read or
  // driven.
  hr = decoderPage_->Activate(window_, PageRect{0, 0, 1, 1}, false);
  if (FAILED(hr)) return hr;
  // The scan stops at the first QDialog child for which rule returns true. The rule may read the
  // controls or change them.
  for (QObject* child : window_->children()) {
    auto* dialog = qobject_cast<QDialog*>(child);
    if (dialog && rule(dialog)) break;
  }
  // Apply runs whether or not any rule matched, so the decoder receives the dialog's values before
  // Deactivate destroys the dialog. The teardown results are ignored.
  decoderPage_->Apply();
  decoderPage_->Deactivate();
  decoderPage_->SetObjects(0, nullptr);
  decoderPage_->SetPageSite(nullptr);
  return S_OK;
}

HRESULT CMonopaneCtrl::GetVideoProperty(int nProperty, int* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = -1;
  // Unlike the setter, this runs with no file loaded. A property with no trackbar, such as 2,
  // leaves -1.
  return ActivateDecoderPage([&](QWidget* dialog) {
    QSlider* bar = Trackbar(dialog, nProperty);
    if (!bar) return false;
    *pVal = PictureValue(bar->value());
    return true;
  });
}

HRESULT CMonopaneCtrl::SetVideoProperty(int nProperty, int newVal) {
  const int position = PicturePosition(newVal);
  // With no file loaded, nothing is opened and the value is not kept for later.
  if (GraphPart(status_) == kNoFile) return S_OK;
  return ActivateDecoderPage([&](QWidget* dialog) {
    // -1 presses the page's Default button when the dialog has one. Otherwise it falls through to
    // Trackbar, which returns null for -1.
    if (QPushButton* reset = DefaultButton(dialog); reset && nProperty == -1) {
      reset->click();
      return true;
    }
    if (QSlider* bar = Trackbar(dialog, nProperty)) {
      bar->setValue(position);  // the page takes it as a finished drag
      return true;
    }
    return false;
  });
}

HRESULT CMonopaneCtrl::GetAudioProperty(int, int* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = -1;
  // The result stays -1 unless a file is loaded, audio is on (2) and basicAudio_ is set. A failed
  // read also leaves -1.
  if (GraphPart(status_) == kNoFile || audioSelect_ != 2 || !basicAudio_) return S_OK;
  long volume = 0;
  if (SUCCEEDED(basicAudio_->get_Volume(&volume))) *pVal = LevelFromVolume(volume);
  return S_OK;
}

HRESULT CMonopaneCtrl::SetAudioProperty(int nProperty, int newVal) {
  long volume = VolumeFromLevel(newVal);
  // Property -1 means silence, whatever newVal is.
  if (nProperty == -1) volume = -10000;
  // Nothing is remembered for later while audio is off.
  if (GraphPart(status_) != kNoFile && audioSelect_ == 2 && basicAudio_) {
    basicAudio_->put_Volume(volume);
  }
  return S_OK;
}

// Drawing.

void CMonopaneCtrl::OnDraw(QPainter& painter, const QRect& bounds) {
  const int mode = DisplayPart(status_);
  // Only the idle and No Data modes draw a picture and the channel label. In every other mode just
  // the frame is drawn.
  if (mode == kShowIdle || mode == kShowNoData) {
    const QImage& picture = mode == kShowIdle ? idlePicture_ : noDataPicture_;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);  // the halftone stretch
    if (!picture.isNull()) painter.drawImage(bounds, picture);
    painter.restore();
    painter.setPen(Qt::white);
    painter.setBackgroundMode(Qt::TransparentMode);
    // The label is the 1-based channel followed by a colon: channel index 3 shows "4:", in white
    // on no background at (3,3).
    korvelle::GdiTextOut(painter, 3, 3, QString("%1:").arg(channelIndex_ + 1));
  }
  // The frame is drawn last, over the picture.
  DrawFrame(painter);
}

void CMonopaneCtrl::DrawFrame(QPainter& painter) {
  if (!window_) return;
  QColor colour(0, 0, 0);
  // Selection takes precedence over the mode colours. Video shows, and any other mode, keep black.
  if (viewSelect_ != 0) {
    colour = QColor(158, 224, 30);
  } else if (DisplayPart(status_) == kShowIdle) {
    colour = QColor(22, 43, 102);
  } else if (DisplayPart(status_) == kShowNoData) {
    colour = QColor(47, 52, 82);
  }
  const QRect r = window_->rect();
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // The four one-pixel bars follow window_->rect(), not bounds. right() and bottom() are the last
  // pixel column and row, so a 120x90 window fills rows 0 and 89.
  painter.drawRect(QRect(r.left(), r.top(), r.width(), 1));
  painter.drawRect(QRect(r.left(), r.bottom(), r.width(), 1));
  painter.drawRect(QRect(r.left(), r.top(), 1, r.height()));
  painter.drawRect(QRect(r.right(), r.top(), 1, r.height()));
  painter.restore();
}

// Mouse.

bool CMonopaneCtrl::InSpeakerBox(const QPoint& point) const {
  // The message's coordinates are unsigned 16-bit numbers.
  const long x = point.x() & 0xFFFF;
  const long y = point.y() & 0xFFFF;
  // This is a 32x32 box at the top right of the display width. With width 100, x must be above 68.
  // With width 0, x > -32 holds for every masked x, so all of the top 32 rows count.
  return x > displayWidth_ - 32L && y < 32;
}

void CMonopaneCtrl::OnLButtonDown(const QPoint& point) {
  ComPtr<IMonopane> self(this);  // a sink may release the pane
  // In the box, with audio not 0 and the graph running, a press asks the sinks to switch audio: 2
  // asks for 1, any other value asks for 2. It neither selects the pane nor changes audioSelect_.
  if (InSpeakerBox(point) && audioSelect_ != 0 && GraphPart(status_) == kRunning) {
    const int ask = audioSelect_ == 2 ? 1 : 2;
    events_.Fire([ask](_IMonopaneEvents* sink) { sink->AudioSelect(ask); });
    return;
  }
  // Otherwise the pane marks itself selected (1) and redraws its frame before the sinks hear of
  // it.
  put_ViewSelect(1);
  events_.Fire([](_IMonopaneEvents* sink) { sink->ViewSelect(1); });
}

void CMonopaneCtrl::OnLButtonDblClk(const QPoint& point) {
  ComPtr<IMonopane> self(this);
  // A double click in the box under the same conditions is ignored, because the press before it
  // has already sent the audio request.
  if (InSpeakerBox(point) && audioSelect_ != 0 && GraphPart(status_) == kRunning) return;
  // Any other double click selects with 2.
  put_ViewSelect(2);
  events_.Fire([](_IMonopaneEvents* sink) { sink->ViewSelect(2); });
}

}  // namespace monopane
