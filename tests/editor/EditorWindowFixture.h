#pragma once

#include "kit/ui/Palette.h"
#include "support/InputEvents.h"
#include "support/WindowTest.h"

namespace testing_editor
{
    /** Tests of the editor in real windows: each starts and ends with the first theme and leaves
        the pointer out of the way of the next window test. */
    class EditorWindowFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            expectOnTheTestDisplay();
            tavoli::theme::apply ({ 0, 0 }, true);
        }

        void TearDown() override
        {
            tavoli::theme::apply ({ 0, 0 }, true);
            testing_input::moveTo ({ 1279, 1023 });
        }
    };
}
