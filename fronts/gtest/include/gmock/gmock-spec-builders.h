#pragma once
// gmock's header of this name: mocks, which the harness's GoogleTest front does not map.

#error "mocks are not part of the harness's GoogleTest front; build this file against GoogleTest's gmock (see docs/coming-from-googletest.md)"
