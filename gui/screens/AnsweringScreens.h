#pragma once

#include <QString>

// The Answering Mode dialog on one tab (0 call recording, 1 answering machine, 2 disconnect rules), its
// one-call-in-N dialog and the Greeting Creator, over the greetings and legal notices of the program
// folder (a few are laid out when missing).
bool saveAnsweringMode(const QString& file, int tab);
bool saveRecNumOfCallToRec(const QString& file);
bool saveGreetCreator(const QString& file);
bool saveGreetCreatorRecording(const QString& file);
