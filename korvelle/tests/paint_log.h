#pragma once
// The pictures the viewer's video windows paint, each read for its frame identity when it is
// painted: installed as the application's paint watch (renderer/painted_event.h), so that a
// test whose own thread runs late still learns of every picture, in order.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

#include "tools/mediagen/mediagen.h"

namespace korvelle::testing {

class PaintLog final : public QObject {
 public:
  // Follows the video windows inside `viewer`, until destroyed.
  explicit PaintLog(QWidget* viewer);
  ~PaintLog() override;
  PaintLog(const PaintLog&) = delete;
  PaintLog& operator=(const PaintLog&) = delete;

  // Pictures painted so far; each the frame it showed, or nothing for a picture without one.
  std::size_t Size() const { return pictures_.size(); }
  const std::optional<mediagen::FrameIdentity>& At(std::size_t i) const { return pictures_[i]; }

 protected:
  bool event(QEvent* event) override;

 private:
  QPointer<QWidget> viewer_;
  std::vector<std::optional<mediagen::FrameIdentity>> pictures_;
};

}  // namespace korvelle::testing
