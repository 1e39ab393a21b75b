/*
 * Registers the two Tiplan providers with the manager and describes each layout as a family
 * record: operations, body form, namespaces, answer clean-up and signing. Each Familia builds its
 * record on the first call and returns that same object afterwards, so a record cannot vary by
 * municipality or environment.
 */
#include "Tiplan.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// Both classes register under proTiplan; the version lists tell them apart.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderTiplan> RegTiplan(proTiplan, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderTiplan203> RegTiplan203(proTiplan, {ve203});

TFamiliaABRASFv1 MontarFamiliaTiplan() {
  TFamiliaABRASFv1 f;
  // tmGerar is dropped here, so the version 1 record holds no unitary send.
  for (TOperacaoFamilia& o : OperacoesPadraoABRASFv1("", ""))
    if (o.Metodo != tmGerar) f.Operacoes.push_back(std::move(o));
  UsarCorpoInputXML(f, TTextoFamilia::Fixo(CNameSpaceServicoTiplan));

  TConfigFamiliaABRASF& c = f.Config;
  c.Assinar = {&TConfigAssinar::LoteRps};
  c.IncluirURI = false;

  f.Escritor.FormItemLServico = filsSemFormatacao;
  return f;
}

TFamiliaABRASF MontarFamiliaTiplan203() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "");
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceServicoTiplan203);
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceServicoTiplan203)}};
  // A well-formed answer is read as received (the walk decodes "outputXML" one level);
  // the text steps mend one that is not.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpRemoverCaracteresDesnecessarios),
               TPassoLimpeza(lpParseText)};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  // The doubled backslashes make this the four characters \s\n, not a real line break.
  c.QuebradeLinha = "\\s\\n";
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe};
  return f;
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderTiplan::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaTiplan();
  return f;
}

const TFamiliaABRASF& TVexaNFSeProviderTiplan203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaTiplan203();
  return f;
}

void TVexaNFSeProviderTiplan203::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  // Set after the base call, so a limit the base may set does not replace it.
  ConfigGeral().NumMaxRpsGerar = 3;
}

}  // namespace vexa
