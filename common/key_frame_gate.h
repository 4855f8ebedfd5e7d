#pragma once
// After damage, a channel's frames up to its next key frame are decoded against a frame the
// damage took, and show a broken picture. Every reader that hands frames to a decoder for a
// picture (the export, play) passes them through this gate: once damage was passed, nothing
// goes through until the channel's next key frame.
namespace korvelle {

class KeyFrameGate {
 public:
  // Damage was passed (a damaged stretch walked over, or a frame that zeros reached left out).
  void Damaged() { waiting_ = true; }
  // Whether a frame may be decoded and shown; a key frame opens the gate again.
  bool Passes(bool keyFrame) {
    if (keyFrame) waiting_ = false;
    return !waiting_;
  }
  // A new place to read from, which begins at a key frame.
  void Reset() { waiting_ = false; }

 private:
  bool waiting_ = false;
};

}  // namespace korvelle
