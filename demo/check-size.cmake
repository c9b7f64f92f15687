# Fails (and removes the image, so the next build assembles again) unless IMAGE is SIZE bytes.
file(SIZE ${IMAGE} actual)
if(NOT actual EQUAL SIZE)
  file(REMOVE ${IMAGE})
  message(FATAL_ERROR "${IMAGE} is ${actual} bytes; the cartridge must be ${SIZE}")
endif()
