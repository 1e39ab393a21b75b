/*
 * Builds the GovBr family description and registers its provider under proGovBR. What sets the
 * family apart here is data in one TFamiliaABRASFv1, made on the first Familia() call and shared
 * by later ones.
 */
#include "GovBr.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGovBr> RegGovBr(proGovBR);

TFamiliaABRASFv1 MontarFamiliaGovBr() {
  TFamiliaABRASFv1 f;
  // "tem:<Operation>", the queries' interface by default.
  for (TOperacaoFamilia& o : OperacoesPadraoABRASFv1("tem:", "INFSEConsultas/", neOperacao)) {
    if (o.Metodo == tmGerar) continue;
    // The defaults carry the queries' interface, so for these two the part before the slash is
    // swapped: "INFSEConsultas/X" becomes "INFSEGeracao/X". With no slash, npos + 1 is 0 and the
    // whole action would follow the new prefix.
    if (o.Metodo == tmRecepcionar || o.Metodo == tmCancelarNFSe)
      o.Acao = "INFSEGeracao/" + o.Acao.substr(o.Acao.find('/') + 1);
    f.Operacoes.push_back(std::move(o));
  }
  f.Corpo = {ftEscapado, "", "tem:xmlEnvio", crNenhuma};
  f.Namespaces = {{"tem", TTextoFamilia::Fixo(CNameSpaceTempuri)}};
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceTempuri);

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  c.Identificador = "id";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::CancelarNFSe};

  f.Escritor.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrAliquota, 1},
                            {&TNFSeW_ABRASFv1::NrOcorrValorISSRetido_1, -1},
                            {&TNFSeW_ABRASFv1::NrOcorrValorISSRetido_2, 0}};
  return f;
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderGovBr::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaGovBr();
  return f;
}

}  // namespace vexa
