#pragma once

// A sign for end-to-end tests, which must not wait for time: with SNIPORA_TEST_SYNC set in the
// environment, a test that sets the property _SNIPORA_PING (CARDINAL) on one of our windows gets
// the same value back in _SNIPORA_PONG on that window once every input and paint that reached us
// before the ping has been handled and drawn. Nothing happens without the variable.
namespace TestSync
{
// Call once the application object exists.
void installIfAsked();
// In the same test mode, tells the test on stderr that a step it cannot see has happened
// ("snipora: sign: WHAT"), such as a frame of a long screenshot taken.
void sign(const char *what);
} // namespace TestSync
