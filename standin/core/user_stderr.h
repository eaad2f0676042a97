// The user's standard error, whatever file descriptor 2 points at later.
//
// While an image codec runs, descriptor 2 is turned away to keep the
// codec's own lines off the terminal (see standin/images/library_chatter.h);
// with several render lanes that can be at any moment. What the host means
// the user to read (the module's messages, the progress line) goes here
// instead: an unbuffered stream on a copy of descriptor 2 taken at the first
// call, before any codec runs. Falls back to stderr if the copy fails.
#ifndef STANDIN_CORE_USER_STDERR_H
#define STANDIN_CORE_USER_STDERR_H

#include <cstdio>

namespace standin {

std::FILE *userStderr();

} // namespace standin

#endif
