#pragma once

// Every item kind, for code that creates items.
#include "annotate/arrowitem.h"
#include "annotate/circleitem.h"
#include "annotate/drawitem.h"
#include "annotate/imageitem.h"
#include "annotate/lineitem.h"
#include "annotate/penitem.h"
#include "annotate/polygonitem.h"
#include "annotate/rectitem.h"
#include "annotate/stepitem.h"
#include "annotate/textitem.h"
