#include "ZEPHApplication.h"

START_JUCE_APPLICATION(Quorvel::ZEPH::Standalone::ZEPHApplication)
