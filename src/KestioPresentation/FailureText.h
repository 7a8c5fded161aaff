#pragma once

// The controller's own sources name it here; views include it from KestioPresentation.
#include <KestioPresentation/FailureText.h>
