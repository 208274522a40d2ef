#include "QueuedInputDispatch.h"

namespace tavoli
{
    // Windows delivers input through the thread's message queue, which JUCE's loop empties.
    struct QueuedInputDispatch::Check
    {
    };

    QueuedInputDispatch::QueuedInputDispatch() = default;
    QueuedInputDispatch::~QueuedInputDispatch() = default;
}
