#pragma once

#include <pluginterfaces/gui/iplugview.h>

/** The host's side of a view on Linux: its size, and the run loop that the plug-in registers
    its file descriptors and timers with. Each host toolkit runs the loop its own way. */
struct RunLoopFrame : public Steinberg::IPlugFrame,
                      public Steinberg::Linux::IRunLoop
{
    virtual ~RunLoopFrame() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE (iid, obj, Steinberg::FUnknown::iid, Steinberg::IPlugFrame)
        QUERY_INTERFACE (iid, obj, Steinberg::IPlugFrame::iid, Steinberg::IPlugFrame)
        QUERY_INTERFACE (iid, obj, Steinberg::Linux::IRunLoop::iid, Steinberg::Linux::IRunLoop)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    // Owned by the host window, which outlives every view attached to it.
    Steinberg::uint32 PLUGIN_API addRef() override    { return 1; }
    Steinberg::uint32 PLUGIN_API release() override   { return 1; }

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : Steinberg::kInvalidArgument;
    }
};
