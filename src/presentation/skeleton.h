// A small skeletal animation for interface figures: a tree of bones, each with a rest pose in
// its parent's space, a picture hung on it, and clips of keyframes that turn, move and scale the
// bones. Every frame the clip is sampled, the bones are chained from the root outwards (a turned
// upper arm carries its forearm and hand along), and each bone's picture is placed where its bone
// ends up. The pictures are plain siblings under the skeleton's object, so the renderer needs no
// notion of nested turns.
//
// Time is unscaled: a figure cheers on while a popup pauses the board.
#pragma once

#include <string>
#include <vector>

#include "data/variable.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace zumbly {

struct Bone {
  std::string name;
  int parent = -1;                  // index of an earlier bone; -1: hangs from the skeleton's origin
  engine::Vector2 restOffset{};     // where the joint sits in the parent's space (canvas units)
  float restRotation = 0;           // degrees, counter-clockwise
  engine::RectTransform* picture = nullptr;  // placed at the joint, turned with the bone; may be none
};

// One bone's pose at one time, added to its rest pose (scale multiplies it).
struct BoneKey {
  float time = 0;  // seconds into the clip
  float rotation = 0;
  engine::Vector2 offset{};
  engine::Vector2 scale{1, 1};
};

struct BoneTrack {
  int bone = 0;
  std::vector<BoneKey> keys;  // by time; eased between neighbours, held before the first and after the last
};

struct SkeletonClip {
  std::string name;
  float duration = 1;
  bool loop = true;
  std::vector<BoneTrack> tracks;
};

// Where a bone ended up, in the skeleton's space.
struct BonePose {
  engine::Vector2 position{};
  float rotation = 0;
  engine::Vector2 scale{1, 1};
};

class SkeletalAnimation : public engine::Component {
 public:
  std::vector<Bone> bones;  // parents before children
  std::vector<SkeletonClip> clips;
  // On: the clip plays at `calmAmount` of its swing (the player asked for a calm screen).
  const VariableBool* reducedMotion = nullptr;
  float calmAmount = 0.25f;

  // Plays the clip of that name from its start; an unknown name logs a warning and leaves the
  // figure at rest.
  void Play(const std::string& clip);
  void Stop();  // back to the rest pose
  bool playing() const { return clip_ != nullptr; }
  float time() const { return time_; }

  // The pose of every bone at `t` seconds of the playing clip (the rest pose when none plays),
  // and their pictures placed there. Play and the frame update call it; tests may too.
  void Sample(float t);
  const std::vector<BonePose>& poses() const { return poses_; }

  // Hidden, it stops where it stands (a teardown may already have taken what it reads); the next
  // Play starts from the rest pose.
  void OnDisable() override {
    clip_ = nullptr;
    time_ = 0;
  }
  void Update() override;

 private:
  const SkeletonClip* clip_ = nullptr;
  float time_ = 0;
  std::vector<BonePose> poses_;
};

// A bone's key at `t` on its track: eased between the keys on either side.
BoneKey SampleTrack(const BoneTrack& track, float t);

}  // namespace zumbly
