#include "cli/outside_text.h"
