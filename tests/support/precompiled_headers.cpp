// Nothing of its own: the target built from it compiles the header every test program
// reuses precompiled (tests/CMakeLists.txt, NETCONNECT_TEST_PCH).
