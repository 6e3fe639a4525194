# The image-text worker; its program is written by its own change.
