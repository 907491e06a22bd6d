// LocalizationInitializer: settles the language when its scene starts and
// serves the four language buttons. It must sit in a scene that runs before
// the first text look-up of the run (the start-up scene): at creation it
// sets up the packed-asset reader.
//
// At start the stored language is honoured: one of the four names loads that
// language; another stored text changes nothing; with none stored the
// device's language is used when it is one of the four, else English.
#pragma once

#include "platform/scene/component.h"

class LocalizationInitializer : public engine::Component {
public:
    void SetEnglish();
    void SetPortuguese();
    void SetSpanish();
    void SetRussian();

    template <class V> void describe(V& v) {
        v.action("SetEnglish", &LocalizationInitializer::SetEnglish);
        v.action("SetPortuguese", &LocalizationInitializer::SetPortuguese);
        v.action("SetSpanish", &LocalizationInitializer::SetSpanish);
        v.action("SetRussian", &LocalizationInitializer::SetRussian);
    }

protected:
    void OnCreate() override;
    void OnStart() override;
};
