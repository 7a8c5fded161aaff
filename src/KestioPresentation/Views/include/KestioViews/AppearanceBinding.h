#pragma once

#include <KestioDomain/MovieAppearance.h>
#include <KestioPresentation/StudioModel.h>

namespace kestio {

// A two-way binding of one field of the open recording's appearance: value() reads it from
// the controller's current timeline (the default appearance's without one), and calling
// the binding writes it as one undoable edit through StudioModel::updateAppearance, which
// commits nothing when the whole appearance is unchanged. Main thread.
template<typename T>
class AppearanceBinding
{
public:
    AppearanceBinding(StudioModel &model, T MovieAppearance::*field)
        : m_model(&model)
        , m_field(field)
    {}

    T value() const
    {
        const std::optional<EditTimeline> &timeline = m_model->timeline();
        return timeline ? timeline->appearance().*m_field : MovieAppearance{}.*m_field;
    }

    void operator()(T value) const
    {
        m_model->updateAppearance(
            [field = m_field, &value](MovieAppearance &appearance) { appearance.*field = value; });
    }

private:
    StudioModel *m_model;
    T MovieAppearance::*m_field;
};

template<typename T>
AppearanceBinding<T> appearanceBinding(StudioModel &model, T MovieAppearance::*field)
{
    return AppearanceBinding<T>(model, field);
}

} // namespace kestio
