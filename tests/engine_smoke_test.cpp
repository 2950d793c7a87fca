/*
 * Starts an empty engine and runs one short frame, with no checks beyond that.
 */
#include <gtest/gtest.h>
#include "engine/engine.h"
TEST(Smoke, Builds) { engine::Engine e; e.Frame(0.02f); }
