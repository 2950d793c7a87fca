// A scene owns its objects. Loading a scene destroys the old one's objects (but those kept across
// loads), builds the new one with its builder, then raises the scene-loaded notification.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) { objects_.reserve(1024); }
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  GameObject* Find(const std::string& name) const;  // first root-level or nested object by name
  size_t dormantObjects() const { return dormantObjects_; }  // built ahead, joining when woken

 private:
  friend class Engine;
  friend class GameObject;
  friend class DormantObject;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  size_t dormantObjects_ = 0;  // dormant objects that will join this scene when woken: room is kept
};

// A template ("prefab"): builds a fresh object under the given parent; nullptr when it fails.
using Template = std::function<GameObject*(class Transform* parent)>;

// Builds a scene's content; registered under the scene's name.
using SceneBuilder = std::function<void()>;

}  // namespace engine
