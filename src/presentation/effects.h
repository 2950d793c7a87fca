// Small self-running presentation pieces, one file pair each: a sprite burst and the timed
// effect that shows it, the shaker behind the camera shake, a floating bob for interface items,
// and the thin animation, sequence and trail starters. This header brings them all in.
//
// The engine has no particle system, animation player or trail renderer, so the few parts of
// them the game uses live here as plain components: the particle system moves a handful of child
// sprites (so a burst is actually seen); the animation player and the trail only hold the values
// the game sets.
#pragma once

#include "presentation/animation_controller.h"
#include "presentation/animator.h"
#include "presentation/floating_ui.h"
#include "presentation/object_shaker.h"
#include "presentation/particle_effect.h"
#include "presentation/particle_system.h"
#include "presentation/timeline_controller.h"
#include "presentation/trail_controller.h"
#include "presentation/trail_renderer.h"
