/*
 * Describes the service as data for the ABRASF version 1 kit: a builder starts from the kit's
 * standard operations, trims and renames them, then sets namespaces, signing and writer options.
 * Familia builds that description once and hands out the same object each time, while Configuracao
 * sets the identifier apart, on the provider itself.
 */
#include "ISSCuritiba.Provider.hpp"

#include <algorithm>

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSCuritiba> RegISSCuritiba(proISSCuritiba);

TFamiliaABRASFv1 MontarFamiliaISSCuritiba() {
  TFamiliaABRASFv1 f;
  // "<Operation>" in the service namespace, action <namespace><Operation>, the answer in
  // "<Operation>Result"; the service has no unitary GerarNfse.
  f.Operacoes = OperacoesPadraoABRASFv1("", "", neOperacao, "");
  std::erase_if(f.Operacoes, [](const TOperacaoFamilia& o) { return o.Metodo == tmGerar; });
  // Runs after the removal above, so only kept operations are renamed; front() requires each of
  // them to have at least one element name.
  for (TOperacaoFamilia& o : f.Operacoes) o.Respostas = {o.Elementos.front() + "Result"};
  f.Corpo = {ftXml, "", "", crNenhuma};
  const TTextoFamilia servico = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  f.Namespaces = {{"", servico}};
  f.NamespacesNoElemento = true;
  f.AcaoBase = servico;
  f.Cliente.Tipo = TClienteFamilia::tcSoap12;

  TConfigFamiliaABRASF& c = f.Config;
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  c.Assinar = {&TConfigAssinar::LoteRps};

  f.Escritor.DivAliq100 = true;
  f.Escritor.FormItemLServico = filsSemFormatacao;
  return f;
}

}  // namespace

const TFamiliaABRASFv1& TVexaNFSeProviderISSCuritiba::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaISSCuritiba();
  return f;
}

void TVexaNFSeProviderISSCuritiba::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  // Set after the kit's configuration, so that this value is the one that remains.
  ConfigGeral().Identificador = "id";
}

}  // namespace vexa
