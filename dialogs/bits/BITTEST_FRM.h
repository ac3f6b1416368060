#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class BITTEST_FRM final : public Form {
public:
    explicit BITTEST_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
