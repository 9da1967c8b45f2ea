// Fits the key scan's tone and bass-line profiles to captures of the tuning sound font: reads the
// lines `tarvix_accuracy --features FILE` writes (id, style, length, tonic, minor, 12 chroma
// values, 12 bass-line shares) and prints the profiles that best name each capture's tonic, as
// the arrays the key estimator holds. A softmax over the 24 keys whose scores are linear in the
// profiles, trained on the likelihood of the right tonic in either mode (a dorian vamp may as
// well read as its minor or its relative's scale as long as the tonic is right).
//
// usage: tarvix_key_profile_fit FEATURES [EPOCHS] [DECAY]
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int numFeatures = 24; // 12 chroma + 12 bass line, relative to the key's tonic

struct Sample
{
    std::array<double, 24> values; // chroma normalised to sum 1, bass shares as they are
    int tonic;
    std::string style;
};

// Parameters: per mode 24 profile weights and a bias.
struct Model
{
    std::array<std::array<double, numFeatures>, 2> w{};
    std::array<double, 2> bias{};
};

double score(const Model& m, const Sample& s, int root, int mode)
{
    double v = m.bias[mode];
    for (int i = 0; i < 12; ++i)
    {
        v += m.w[mode][i] * s.values[(root + i) % 12];
        v += m.w[mode][12 + i] * s.values[12 + (root + i) % 12];
    }
    return v;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tarvix_key_profile_fit FEATURES [EPOCHS] [DECAY]\n";
        return 2;
    }
    const int epochs = argc > 2 ? std::atoi(argv[2]) : 3000;
    std::ifstream in(argv[1]);
    std::vector<Sample> samples;
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string id, style, length, cell;
        std::getline(fields, id, '\t');
        std::getline(fields, style, '\t');
        std::getline(fields, length, '\t');
        Sample s{};
        std::getline(fields, cell, '\t');
        s.tonic = std::atoi(cell.c_str());
        std::getline(fields, cell, '\t');
        s.style = style;
        double sum = 0.0;
        for (int i = 0; i < 24 && std::getline(fields, cell, '\t'); ++i)
            s.values[i] = std::atof(cell.c_str());
        for (int i = 0; i < 12; ++i)
            sum += s.values[i];
        if (!(sum > 0.0))
            continue;
        for (int i = 0; i < 12; ++i)
            s.values[i] /= sum;
        samples.push_back(s);
    }
    if (samples.empty())
    {
        std::cerr << "no samples\n";
        return 1;
    }

    // Started from textbook profiles (tonic, then third and fifth, then the other scale degrees;
    // a bass line on the tonic, fourth and fifth): a start that treats both modes alike would
    // stay alike, as the loss does not tell a tonic's modes apart.
    Model m;
    const double startTones[2][12] = {{5.0, 2.0, 3.5, 2.0, 4.5, 4.0, 2.0, 4.5, 2.0, 3.5, 1.5, 4.0},
                                      {5.0, 2.0, 3.5, 4.5, 2.0, 4.0, 2.0, 4.5, 3.5, 2.0, 1.5, 4.0}};
    const double startBass[2][12] = {{1.0, 0.0, 0.2, 0.0, 0.1, 0.4, 0.0, 0.4, 0.0, 0.2, 0.0, 0.0},
                                     {1.0, 0.0, 0.0, 0.2, 0.0, 0.4, 0.0, 0.4, 0.3, 0.0, 0.2, 0.0}};
    for (int mode = 0; mode < 2; ++mode)
        for (int i = 0; i < 12; ++i)
        {
            m.w[mode][i] = startTones[mode][i];
            m.w[mode][12 + i] = 4.0 * startBass[mode][i];
        }
    const double rate = 2.0, decay = argc > 3 ? std::atof(argv[3]) : 1.0e-4;
    std::array<double, 24> p{};
    for (int epoch = 0; epoch <= epochs; ++epoch)
    {
        Model grad;
        double loss = 0.0;
        int right = 0;
        for (const auto& s : samples)
        {
            double top = -1e300;
            for (int k = 0; k < 24; ++k)
                top = std::max(top, p[k] = score(m, s, k / 2, k % 2));
            double total = 0.0;
            int best = 0;
            for (int k = 0; k < 24; ++k)
            {
                if (p[k] == top)
                    best = k;
                total += (p[k] = std::exp(p[k] - top));
            }
            for (auto& v : p)
                v /= total;
            const double pRoot = p[2 * s.tonic] + p[2 * s.tonic + 1];
            loss -= std::log(pRoot + 1e-300);
            right += best / 2 == s.tonic ? 1 : 0;
            for (int k = 0; k < 24; ++k)
            {
                // d(-log pRoot)/d score_k
                const double g = p[k] - (k / 2 == s.tonic ? p[k] / pRoot : 0.0);
                const int root = k / 2, mode = k % 2;
                grad.bias[mode] += g;
                for (int i = 0; i < 12; ++i)
                {
                    grad.w[mode][i] += g * s.values[(root + i) % 12];
                    grad.w[mode][12 + i] += g * s.values[12 + (root + i) % 12];
                }
            }
        }
        const double n = static_cast<double>(samples.size());
        for (int mode = 0; mode < 2; ++mode)
        {
            m.bias[mode] -= rate * grad.bias[mode] / n;
            for (int i = 0; i < numFeatures; ++i)
                m.w[mode][i] -= rate * (grad.w[mode][i] / n + decay * m.w[mode][i]);
        }
        if (epoch % 500 == 0)
            std::fprintf(stderr, "epoch %d: loss %.4f, tonic right %.1f %%\n", epoch, loss / n, 100.0 * right / n);
    }

    // The per-mode offset only matters between the modes; printed relative to major.
    std::printf("minor offset %.4f\n", m.bias[1] - m.bias[0]);
    const char* names[4] = {"majorTones", "minorTones", "majorBass", "minorBass"};
    for (int part = 0; part < 2; ++part)
        for (int mode = 0; mode < 2; ++mode)
        {
            std::printf("%s{", names[2 * part + mode]);
            for (int i = 0; i < 12; ++i)
                std::printf("%s%.3ff", i == 0 ? "" : ", ", m.w[mode][12 * part + i]);
            std::printf("}\n");
        }
    return 0;
}
