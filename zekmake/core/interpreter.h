// interpreter.h -- one run of a script over a context: banner, script source, start-up variables,
// the main loop and the shutdown.
#pragma once

struct Context;

// Runs the script named by cx.argv (the first argument that is no option), or standard input; the
// caller has set the command line, the library's table and state. Returns the exit code; everything
// the core holds is released before.
int interpret(Context& cx);
