/*
 * Describes the Recife service to the version 1 kit and changes the namespaces of the unitary
 * request on its way out. The settings are built on the first call of Familia and shared
 * afterwards. The service namespace is held as a catalogue reference and resolved at call time; it
 * serves the request body and, through NameSpaceSchema, supplies the host of the municipal
 * namespace that MontarCorpo declares.
 */
#include "ISSRecife.Provider.hpp"

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// The path of the municipal schema's namespace on the service's host.
constexpr const char* CaminhoSchemaISSRecife = "/WSNacional/XSD/1/nfse_recife_v01.xsd";

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSRecife> RegISSRecife(proISSRecife);

TTextoFamilia NameSpaceServico() { return TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace); }

TFamiliaABRASFv1 MontarFamiliaISSRecife() {
  TFamiliaABRASFv1 f;
  f.Operacoes = OperacoesPadraoABRASFv1("", "");
  UsarCorpoInputXML(f, NameSpaceServico());
  f.GerarNfse = rgListaNfse;

  f.Config.QuebradeLinha = "&#xD;&#xA;";

  TConfigEscritorABRASFv1& e = f.Escritor;
  e.DivAliq100 = true;
  e.FormItemLServico = filsSemFormatacao;
  // One loop over member pointers queues the same occurrence, 1, for seven writer fields; an
  // amount added here needs no other change in this function.
  for (int TNFSeW_ABRASFv1::*campo :
       {&TNFSeW_ABRASFv1::NrOcorrValorPis, &TNFSeW_ABRASFv1::NrOcorrValorCofins, &TNFSeW_ABRASFv1::NrOcorrValorInss,
        &TNFSeW_ABRASFv1::NrOcorrValorIr, &TNFSeW_ABRASFv1::NrOcorrValorCsll, &TNFSeW_ABRASFv1::NrOcorrValorIss,
        &TNFSeW_ABRASFv1::NrOcorrValorTotalRecebido})
    e.Ocorrencias.emplace_back(campo, 1);
  return f;
}

}  // namespace

std::string TVexaNFSeXWebserviceISSRecife::NameSpaceSchema() const {
  return NameSpaceNoHost(Contexto().Resolver(NameSpaceServico()), CaminhoSchemaISSRecife);
}

std::string TVexaNFSeXWebserviceISSRecife::MontarCorpo(const TOperacaoFamilia& AOperacao,
                                                       const std::string& ACabecalho, const std::string& AMSG) {
  // The other operations go to the base body builder with their message untouched.
  if (AOperacao.Metodo != tmGerar)
    return TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(AOperacao, ACabecalho, AMSG);
  const std::string abrasf = abrasf::Valor(NameSpaceABRASFv1);
  // The search text runs from the leading blank to the closing quote, so it matches a whole
  // default declaration and not a prefixed one. Unprefixed elements then fall into the municipal
  // namespace. This has to happen before the base call, because the base escapes the message into
  // the body.
  const std::string msg = TrocarNasMarcas(AMSG, " xmlns=\"" + abrasf + "\"",
                                          " xmlns:ns2=\"" + abrasf + "\" xmlns=\"" +
                                              abrasf::Valor(NameSpaceSchema()) + "\"");
  return TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(AOperacao, ACabecalho, msg);
}

const TFamiliaABRASFv1& TVexaNFSeProviderISSRecife::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaISSRecife();
  return f;
}

}  // namespace vexa
