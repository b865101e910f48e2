// An assertion on the one kind of error the host raises: its message, whole.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/sysutils/sysutils.h"

// Expects `body` to raise Exception with exactly `message`.
#define EXPECT_EXCEPTION_MESSAGE(body, message)                    \
  do {                                                             \
    try {                                                          \
      body;                                                        \
      ADD_FAILURE() << "no exception from " #body;                 \
    } catch (const Exception& e) {                                 \
      EXPECT_EQ(std::string(e.Message()), std::string(message));   \
    }                                                              \
  } while (false)
