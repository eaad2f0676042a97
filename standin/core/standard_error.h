// Standard error has one owner, here. Descriptor 2 always stays the user's
// terminal (or wherever the user sent it): the host's and the module's
// messages, the progress line and any crash report reach it from every
// thread at every moment.
//
// What an image codec prints on its own (libpng's "libpng error: ..."
// lines, while the library's reason already reaches the user in the host's
// one message) is kept off it per thread: ownStandardError() puts a stream
// of ours in place of the C library's `stderr`, which writes to descriptor
// 2 except on a thread inside a QuietLibrary scope.
#ifndef STANDIN_CORE_STANDARD_ERROR_H
#define STANDIN_CORE_STANDARD_ERROR_H

namespace standin {

// Call first in main, before any thread starts: `stderr` is then replaced
// while nothing else can be using it. Without it QuietLibrary quiets
// nothing. Does nothing on Windows.
void ownStandardError();

// While alive, what this thread prints through `stderr` is dropped. Scopes
// nest, and each thread has its own.
class QuietLibrary {
public:
    QuietLibrary();
    ~QuietLibrary();
    QuietLibrary(const QuietLibrary &) = delete;
    QuietLibrary &operator=(const QuietLibrary &) = delete;
};

} // namespace standin

#endif
