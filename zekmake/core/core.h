// core.h -- everything of the interpreter core that the built-ins may use.
#pragma once
#include "core/context.h"
#include "core/interpreter.h"
