/*
 * Seeds the C library's random() from getrandom, falling back to the time XOR the process id when
 * getrandom returns short; next() returns random()'s values.
 */
#include "platform/RandomGenerator.h"

#include <cstdlib>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

namespace RandomGenerator {

void seedFromSystem()
{
    unsigned int seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed))
        seed = static_cast<unsigned int>(time(nullptr)) ^ static_cast<unsigned int>(getpid());
    srandom(seed);
}

long next()
{
    return random();
}

} // namespace RandomGenerator
