#include "DeISS.GravarXml.hpp"

#include <charconv>
#include <string>
#include <system_error>

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// A municipality code as a number, blanks around it ignored (so a code stored with a
// blank or a leading zero is still the same municipality); -1 when it is no number (an
// empty code included).
long long CodigoMunicipio(const std::string& ATexto) {
  const std::string t = Trim(ATexto);
  long long r = -1;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), r);
  return erro == std::errc() && fim == t.data() + t.size() ? r : -1;
}

}  // namespace

void TNFSeW_DeISS203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  for (int* n : {&NrOcorrValTotTrib, &NrOcorrDescCond, &NrOcorrDescIncond, &NrOcorrValorDeducoes, &NrOcorrValorPis,
                 &NrOcorrValorCofins, &NrOcorrValorIr, &NrOcorrValorCsll, &NrOcorrValorInss, &NrOcorrOutrasRet,
                 &NrOcorrCodigoPaisTomador})
    *n = 1;
}

bool TNFSeW_DeISS203::GerarXml() {
  if (NFSe != nullptr) {
    if (NFSe->Servico.Valores.IssRetido == stRetencao) {
      NrOcorrValorIss = 1;
    } else {
      const long long incidencia = NFSe->Servico.MunicipioIncidencia;
      const long long prestador = CodigoMunicipio(NFSe->Prestador.Endereco.CodigoMunicipio);
      NrOcorrValorIss = incidencia == prestador ? -1 : 1;
    }
  }
  return TNFSeW_ABRASFv2::GerarXml();
}

}  // namespace vexa
