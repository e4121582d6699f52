// Compiles the test framework's headers once per build: every test executable reuses them.
