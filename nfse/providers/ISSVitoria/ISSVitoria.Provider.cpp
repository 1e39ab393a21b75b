/*
 * Describes the family as data: a table of operations, body format, answer clean-up and signing
 * flags, built once and handed out by Familia(). A static object registers the provider under
 * proISSVitoria, and the two message checks settle code A31 before deferring to the base.
 */
#include "ISSVitoria.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

constexpr const char* CodigoAlerta = "A31";

// The standard operations named as the operations themselves (the range query
// "ConsultarNfseFaixa"), each answered under its name + "Result".
TFamiliaABRASF MontarFamiliaISSVitoria() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("", "", neOperacao, "");
  for (TOperacaoFamilia& o : f.Operacoes) {
    if (o.Metodo == tmConsultarNFSePorFaixa) {
      o.Elementos = {"ConsultarNfseFaixa"};
      o.Acao = "ConsultarNfseFaixa";
    }
    // Runs after the rename above, so the range query expects ConsultarNfseFaixaResult first, with
    // the standard answer names kept behind it. Elementos must not be empty here.
    o.Respostas.insert(o.Respostas.begin(), o.Elementos.front() + "Result");
  }
  f.Corpo = {ftEscapado, "", "mensagemXML", crNenhuma};
  f.AcaoBase = TTextoFamilia::Fixo(std::string(NameSpaceABRASFv2) + "/");
  f.Namespaces = {{"", TTextoFamilia::Fixo(NameSpaceABRASFv2)}};
  f.NamespacesNoElemento = true;
  f.Limpeza = {{lpCorpoSoap},
               {lpRemoverCaracteresDesnecessarios},
               {lpParseTextAnsi},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.01";
  c.VersaoAtrib = "2.00";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

// Its constructor runs during static initialisation, so this object file must be linked in.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSVitoria200> RegISSVitoria(proISSVitoria);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderISSVitoria200::Familia() const {
  // Built on the first call and shared by every instance; the returned reference stays valid until
  // program exit.
  static const TFamiliaABRASF f = MontarFamiliaISSVitoria();
  return f;
}

bool TVexaNFSeProviderISSVitoria200::VerificarAlerta(const std::string& ACodigo, const std::string& AMensagem,
                                                    const std::string& ACorrecao) {
  if (ACodigo == CodigoAlerta) return true;
  return TVexaNFSeProviderFamilia::VerificarAlerta(ACodigo, AMensagem, ACorrecao);
}

bool TVexaNFSeProviderISSVitoria200::VerificarErro(const std::string& ACodigo, const std::string& AMensagem,
                                                  const std::string& ACorrecao) {
  // Mirrors VerificarAlerta: A31 gives true there and false here, so one message never counts as
  // both.
  if (ACodigo == CodigoAlerta) return false;
  return TVexaNFSeProviderFamilia::VerificarErro(ACodigo, AMensagem, ACorrecao);
}

}  // namespace vexa
