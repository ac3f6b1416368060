#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class AG_INFO_FRM final : public Form {
public:
    explicit AG_INFO_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
