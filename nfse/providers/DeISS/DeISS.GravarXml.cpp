#include "DeISS.GravarXml.hpp"

#include <string>

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// A municipality code as a number: its digits, blanks around it ignored; 0 when there
// are none (a code never set). Codes are compared as numbers, so a code stored with a
// blank or a leading zero is still the same municipality.
long long CodigoMunicipio(const std::string& ATexto) {
  const std::string t = Trim(ATexto);
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return -1;
  long long r = 0;
  for (char c : t) {
    r = r * 10 + (c - '0');
    if (r > 9999999999LL) return -1;  // not a municipality code
  }
  return r;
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
