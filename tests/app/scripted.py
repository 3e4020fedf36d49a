# What the Python tests of the built application share: the program, checks that record their
# failures and go on, waiting for a condition, and the exit status.
import os
import sys
import time

BUNDLE = os.environ["VELTRANE_BUNDLE"]
PROGRAM = os.path.join(BUNDLE, "Contents/MacOS/Veltrane")
AGENT = os.path.join(BUNDLE, "Contents/Resources/VeltraneMenuBar.app/Contents/MacOS/VeltraneMenuBar")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)


def wait_for(predicate, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    return None


def finish():
    print("%d failures" % len(failures))
    sys.exit(1 if failures else 0)
