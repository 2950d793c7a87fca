/*
 * Poses a figure from the playing clip. Play and Update set the clip time and call Sample, which
 * reads the tracks through SampleTrack, adds each rest pose and chains it onto the parent's pose
 * in one forward pass. `clip_` points into `clips`, so that list must stay unchanged while a clip
 * plays.
 */
#include "presentation/skeleton.h"

#include <cmath>

#include "engine/log.h"
#include "engine/time.h"

namespace zumbly {

namespace {
engine::Vector2 Rotated(engine::Vector2 v, float degrees) {
  const float a = degrees * engine::kDeg2Rad, c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// Smooth in and out, so a swinging arm slows at each end of its swing instead of bouncing off it.
float Ease(float t) { return t * t * (3.0f - 2.0f * t); }
}  // namespace

BoneKey SampleTrack(const BoneTrack& track, float t) {
  const std::vector<BoneKey>& k = track.keys;
  if (k.empty()) return {};
  if (t <= k.front().time) return k.front();
  if (t >= k.back().time) return k.back();
  size_t i = 1;
  while (i < k.size() && k[i].time < t) ++i;
  const BoneKey& a = k[i - 1];
  const BoneKey& b = k[i];
  const float span = b.time - a.time;
  // With keys at 0 s and 1 s, t = 0.25 eases to u = 0.156, so a turn from 0 to 40 degrees stands
  // at 6.25.
  const float u = span > 0 ? Ease(engine::Clamp01((t - a.time) / span)) : 1.0f;
  BoneKey out;
  out.time = t;
  out.rotation = engine::Lerp(a.rotation, b.rotation, u);
  out.offset = {engine::Lerp(a.offset.x, b.offset.x, u), engine::Lerp(a.offset.y, b.offset.y, u)};
  out.scale = {engine::Lerp(a.scale.x, b.scale.x, u), engine::Lerp(a.scale.y, b.scale.y, u)};
  return out;
}

void SkeletalAnimation::Play(const std::string& name) {
  clip_ = nullptr;
  // The search runs to the end, so of two clips with the same name the later one plays.
  for (const SkeletonClip& c : clips)
    if (c.name == name) clip_ = &c;
  if (!clip_) engine::Log::Warning("skeleton '{}' has no clip '{}'", gameObject()->name(), name);
  time_ = 0;
  Sample(0);
}

void SkeletalAnimation::Stop() {
  clip_ = nullptr;
  time_ = 0;
  Sample(0);
}

void SkeletalAnimation::Update() {
  if (!clip_) return;
  time_ += engine::Time::unscaledDeltaTime();
  if (time_ >= clip_->duration) {
    // The remainder carries over: 1.02 s into a 1 s loop becomes 0.02. A clip that does not loop
    // holds its last pose, and playing() stays true.
    if (clip_->loop && clip_->duration > 0) time_ = std::fmod(time_, clip_->duration);
    else time_ = clip_->duration;
  }
  Sample(time_);
}

void SkeletalAnimation::Sample(float t) {
  // Sized once for the figure; a frame after that allocates nothing.
  poses_.resize(bones.size());
  const float swing = reducedMotion && reducedMotion->Value() ? calmAmount : 1.0f;
  for (size_t i = 0; i < bones.size(); ++i) {
    const Bone& b = bones[i];
    BoneKey key;
    // A bone without a track keeps the default key, which is its rest pose; of several tracks for
    // one bone the last counts.
    if (clip_)
      for (const BoneTrack& track : clip_->tracks)
        if (track.bone == static_cast<int>(i)) key = SampleTrack(track, t);
    const engine::Vector2 offset = b.restOffset + engine::Vector2{key.offset.x * swing, key.offset.y * swing};
    const float rotation = b.restRotation + key.rotation * swing;
    // Scale is damped around 1, not 0: a key of 1.2 at a swing of 0.25 gives 1.05.
    const engine::Vector2 scale{1 + (key.scale.x - 1) * swing, 1 + (key.scale.y - 1) * swing};
    BonePose& p = poses_[i];
    // Only an earlier bone already has its pose from this pass; one naming a later parent is
    // placed as a root.
    if (b.parent >= 0 && b.parent < static_cast<int>(i)) {
      const BonePose& up = poses_[static_cast<size_t>(b.parent)];
      const engine::Vector2 o = Rotated({offset.x * up.scale.x, offset.y * up.scale.y}, up.rotation);
      p.position = up.position + o;
      p.rotation = up.rotation + rotation;
      p.scale = {up.scale.x * scale.x, up.scale.y * scale.y};
    } else {
      p.position = offset;
      p.rotation = rotation;
      p.scale = scale;
    }
    if (engine::RectTransform* rt = b.picture) {
      rt->anchoredPosition = p.position;
      rt->transform()->SetLocalEulerAngles({0, 0, p.rotation});
      rt->transform()->SetLocalScale({p.scale.x, p.scale.y, 1});
    }
  }
}

}  // namespace zumbly
