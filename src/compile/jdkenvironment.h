#pragma once

// The JDK of the chosen javac, as a compile and a run need it: its folder and release,
// whether it has the Applet API, and what the started programs are told of it.
#include "appletapicheck.h"
#include "javacoptions.h"
#include "jdkfolder.h"
