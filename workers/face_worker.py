# The face worker; its program is written by its own change.
