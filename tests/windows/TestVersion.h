#pragma once

// The version resource of the Windows kit tests. Its product version differs from its file
// version and from the version strings, so only a reading of the fixed product version matches.
#define SOSTRA_TEST_FILE_VERSION            1,2,3,4
#define SOSTRA_TEST_PRODUCT_VERSION         4,5,6,7
#define SOSTRA_TEST_PRODUCT_VERSION_TEXT    "4.5.6.7"
