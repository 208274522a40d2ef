// The sanitizers' settings for every program of the sanitizer build, read by their runtimes
// before main: leaks are reported, and any report ends the program with a failure.
extern "C"
{
    const char* __asan_default_options()
    {
        return "detect_leaks=1:detect_stack_use_after_return=0";
    }

    // Only JUCE's own reports are suppressed, in the file, each with its reason.
    const char* __ubsan_default_options()
    {
        return "print_stacktrace=1:halt_on_error=1:suppressions=" SOSTRA_UBSAN_SUPPRESSIONS;
    }

    // Only leaks of other code than ours, each with the reason it is not ours to mend.
    const char* __lsan_default_suppressions()
    {
        // JUCE 7.0.5's GLX context never frees the visual that glXGetVisualFromFBConfig returns
        // when it makes its window (juce_OpenGL_linux_X11.h), one for each context.
        // Mesa's software driver does not always free a drawable's buffers by the time JUCE
        // closes its display at exit (the OpenGL teardown run keeps the driver loaded, so that
        // its blocks are named).
        return "leak:juce::OpenGLContext::CachedImage::CachedImage\n"
               "leak:swrast_dri.so\n";
    }
}
