#pragma once
// FRIEND_TEST of GoogleTest's interface: lets a class's private members be used by one test.
//
//     class Cache { FRIEND_TEST(CacheTest, EvictsOldest); int evictions_ = 0; };

// Makes the test `name` of `suite` (TEST or TEST_F) a friend of the class it is written in.
#define FRIEND_TEST(suite, name) friend class suite##_##name##_Test
