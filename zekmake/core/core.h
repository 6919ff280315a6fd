// core.h -- everything of the interpreter core that the built-ins may use.
#pragma once
#include "core/interpreter.h"
#include "core/labels.h"
#include "core/reader.h"
#include "core/values.h"
