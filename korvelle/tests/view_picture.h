// Reading the frame identity that the viewer's picture shows, from a grab of the viewer.
#pragma once

#include <QImage>
#include <optional>

#include "tools/mediagen/mediagen.h"

namespace korvelle::testing {

// The frame that a grab of the viewer (one-pixel frame included) shows; nothing while the
// picture is black.
std::optional<mediagen::FrameIdentity> FrameInView(const QImage& view);

}  // namespace korvelle::testing
