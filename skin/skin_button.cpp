#include "skin/skin_button.h"

#include <algorithm>

namespace korvelle {

CSkinButton::CSkinButton(QWidget* parent) : CSkinFace(parent) {}

void CSkinButton::SetToolTipText(const QString& text) {
  // Cut at whole characters: never half of a surrogate pair.
  int length = std::min<int>(text.size(), kToolTipTextMax);
  if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate()) --length;
  toolTipText_ = text.left(length);
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setToolTip(toolTipText_);
}

}  // namespace korvelle
