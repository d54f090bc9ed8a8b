#include "Voru.h"
