// A page of downloaded-font text, decoded.
#include <gtest/gtest.h>
